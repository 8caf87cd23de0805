/*
 * Activates the object gdprpolicy refers to, doing nothing when Get() yields null.
 */
#include "ads/privacypolicyreject.h"

void privacypolicyreject::showgdprrejectoption()
{
    if (engine::SceneObject* panel = gdprpolicy.Get()) panel->SetActive(true);
}
