#include "scenes/DriveAssists.h"

#include "gameplay/BusRecovery.h"
#include "platform/Scene.h"
#include "platform/SceneObject.h"
#include "scenes/UiBuilder.h"

void BuildDriveAssists(engine::Scene& scene, engine::SceneObject& controls)
{
    using namespace ui_build;
    MakeButton(controls, "RecoverButton", "R", {-70, -410}, {90, 90}, palette::kDanger, &BusRecovery::RecoverPlayer,
               kTopRight);
    engine::Text& notice = MakeText(controls, "RecoverNotice", "", {0, -150}, {700, 50}, 30, palette::kPrimary, kTop);
    notice.bold = true;
    notice.object().SetActive(false);
    for (BusRecovery* recovery : scene.FindAll<BusRecovery>(true)) recovery->notice = &notice;
}
