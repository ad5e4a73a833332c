#pragma once

#include <QString>

#include <memory>

class EngineCore;

// PCM data registered with a SoundEngine under a unique name, to be played
// through SoundEngine::play. The engine keeps its own copy. A source stays
// registered until remove() or SoundEngine::removeAllSources, whether or not
// the handle is kept; after its engine is gone the handle is inert.
class SoundSource
{
public:
    // Made by SoundEngine::addPcmSource.
    SoundSource(std::shared_ptr<EngineCore> core, quint64 id, const QString &name);

    QString name() const;

    // Stops the sounds playing this source and frees the name. Returns once
    // the mixer no longer reads the source.
    void remove();

private:
    friend class SoundEngine;

    const std::shared_ptr<EngineCore> core;
    const quint64 id;
    const QString sourceName;
};

using SoundSourcePtr = std::shared_ptr<SoundSource>;
