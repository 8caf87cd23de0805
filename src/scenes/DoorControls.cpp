#include "scenes/DoorControls.h"

#include "gameplay/BusDoors.h"
#include "platform/Scene.h"
#include "platform/SceneObject.h"
#include "scenes/DriveAssists.h"
#include "scenes/UiBuilder.h"
#include "ui/DoorControlSetting.h"

using namespace ui_build;

void BuildDoorControlSwitch(SceneObject& settingsPanel)
{
    // Right of the sound and music switches, a pill like theirs.
    MakeText(settingsPanel, "DoorControlText", "Doors by hand", {330, 190}, {220, 50}, 26, palette::kText);
    engine::Button& button = MakeButton(settingsPanel, "DoorControlToggle", "", {330, 130}, {140, 60}, Color::Clear(), nullptr);
    auto& setting = button.object().AddComponent<DoorControlSetting>();
    setting.toggle = &button.object().AddComponent<engine::Toggle>();
    button.AddListener(engine::Listener(setting, &DoorControlSetting::OnSwitch));
    setting.OnEnable();  // built inactive with the panel: show the stored choice from the start
}

void BuildDoorControl(engine::Scene& scene, SceneObject& controls)
{
    if (!DoorControlSetting::IsOn()) return;
    for (BusDoors* doors : scene.FindAll<BusDoors>(true)) doors->playerControl = true;
    // With the bus's other controls, outside the right-hand pair beside the speedometer.
    BindKey(MakeButton(controls, "DoorButton", "Doors", {drive_layout::kFlankX + 125, drive_layout::kFlankLowerY},
                       {100, 120}, drive_layout::Translucent(palette::kGood), &BusDoors::TogglePlayer, kBottom),
            engine::Key::O);
}
