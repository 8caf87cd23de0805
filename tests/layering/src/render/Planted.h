#pragma once
// A fixture for the layering check, never built: the front end reaching a scene builder.
#include "platform/Scene.h"
#include "render/Window.h"
#include "scenes/UiBuilder.h"
