#pragma once
#include "platform/Log.h"

// What scripts' "log contains" reads: whether any line since the run began held the text. Only the
// texts a script asks for are remembered, so a long run (window play, a soak) keeps nothing else.
class ScriptLog {
public:
    static engine::Log::Watch& Watch()
    {
        static engine::Log::Watch watch;
        return watch;
    }
};
