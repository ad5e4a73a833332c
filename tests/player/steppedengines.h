#pragma once

#include "audio/nulloutput.h"
#include "audio/sound.h"
#include "audio/soundengine.h"

#include <QString>

#include <functional>
#include <memory>

// A factory for Player::engineFactory: every engine plays on a stepped null
// output, which keeps what it played when `capturing`. `output` and, when
// given, `engine` name the engine made last, since the player makes a new
// one at each device choice.
inline std::function<std::shared_ptr<SoundEngine>(const QString &)>
steppedEngines(NullOutput *&output, bool capturing = false, std::weak_ptr<SoundEngine> *engine = nullptr)
{
    return [&output, capturing, engine](const QString &) {
        auto made = std::make_unique<NullOutput>(NullOutput::Clock::Stepped);
        output = made.get();
        output->setCapturing(capturing);
        std::shared_ptr<SoundEngine> madeEngine = SoundEngine::create(std::move(made));
        if (engine)
            *engine = madeEngine;
        return madeEngine;
    };
}
