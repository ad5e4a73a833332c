/*
 * Forwards removal by id, not by name, to the core it shares.
 */
#include "audio/soundsource.h"

#include "audio/enginecore.h"

SoundSource::SoundSource(std::shared_ptr<EngineCore> core, quint64 id, const QString &name)
    : core(std::move(core)), id(id), sourceName(name)
{
}

QString SoundSource::name() const
{
    return sourceName;
}

void SoundSource::remove()
{
    // name() still answers afterwards.
    core->removeSource(id);
}
