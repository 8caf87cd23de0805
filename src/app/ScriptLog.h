#pragma once
#include "platform/Log.h"

// The log capture that scripts' "log contains" reads: everything logged since the run began.
class ScriptLog {
public:
    static engine::Log::Capture& Capture()
    {
        static engine::Log::Capture capture;
        return capture;
    }
};
