/*
 * Copies the stored coin balance into the label, 0 when none is stored.
 */
#include "ui/CoinLabel.h"

#include <string>

#include "core/AppConstants.h"
#include "platform/Preferences.h"

void CoinLabel::OnUpdate()
{
    if (engine::Text* t = label.Get()) t->text = std::to_string(engine::Preferences::GetInt(AppConstants::SCORES, 0));
}
