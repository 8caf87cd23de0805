#include "ui/UITopBar.h"

#include <string>

#include "core/AppConstants.h"
#include "platform/Application.h"
#include "platform/BuildSettings.h"
#include "platform/Preferences.h"

void UITopBar::OnEnable()
{
    if (engine::Text* label = stars.Get())
        label->text = std::to_string(engine::Preferences::GetInt(AppConstants::TOTAL_STARS));
}

// No click sound here, unlike the menus' buttons: the page opens over the game at once.
void UITopBar::privacy() { engine::Application::OpenUrl(engine::BuildSettings::Get().privacyPolicyUrl); }
