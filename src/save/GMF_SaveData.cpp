/*
 * Gives the shared save record its storage, starting from the default field values.
 */
#include "save/GMF_SaveData.h"

GMF_SaveData GMF_SaveData::Instance;
