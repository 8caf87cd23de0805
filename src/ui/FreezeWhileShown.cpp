#include "ui/FreezeWhileShown.h"

#include "platform/Time.h"

void FreezeWhileShown::OnEnable()
{
    scaleBefore = engine::Time::scale;
    engine::Time::scale = 0;
    holding = true;
}

void FreezeWhileShown::OnDisable()
{
    // A screen shown on top (pause) sets its own scale after this panel went down with the HUD;
    // a scale that is no longer ours to give back is left alone.
    if (holding && engine::Time::scale == 0) engine::Time::scale = scaleBefore;
    holding = false;
}
