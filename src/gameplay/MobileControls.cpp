/*
 * Keeps the button's picture in step with the steering scheme, taken from GameManager at start and
 * from the vehicle's controller after each press.
 */
#include "gameplay/MobileControls.h"

#include "core/GameManager.h"
#include "gameplay/BusController.h"
#include "platform/Scene.h"

void MobileControls::ShowPicture(int scheme)
{
    engine::Image* image = controlbuttonImage.Get();
    // A scheme without a picture leaves the current one showing.
    if (!image || scheme < 1 || scheme > static_cast<int>(controlButtonSprites.size())) return;
    image->sprite = controlButtonSprites[static_cast<size_t>(scheme - 1)];
}

void MobileControls::OnStart()
{
    const int scheme = GameManager::Instance().controlsType;
    if (scheme >= 1 && scheme <= 3) ShowPicture(scheme);
}

void MobileControls::OnControlsButton()
{
    BusController* controller = scene().FindFirst<BusController>();
    if (!controller) return;
    controller->SetControlType(controller->ControlType() < 3 ? controller->ControlType() + 1 : 1);
    // Read back from the controller, so the picture shows the scheme actually in force.
    ShowPicture(controller->ControlType());
}
