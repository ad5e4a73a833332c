/*
 * Gives the interface's virtual destructor its one definition, outside the header.
 */
#include "audio/audiooutput.h"

AudioOutput::~AudioOutput() = default;
