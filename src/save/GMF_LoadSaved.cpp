#include "save/GMF_LoadSaved.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <limits>

#include "platform/DataFolder.h"
#include "platform/Digest.h"
#include "platform/JsonFields.h"
#include "platform/Log.h"

using engine::DataFolder;
using engine::Log;

namespace {

// Members keep the record's order: the digest covers this exact text.
constexpr int kIndent = 4;

std::string PathText(std::string_view name)
{
    const auto path = DataFolder::PathOf(name);
    return path ? path->string() : std::string(name);
}

bool ReadInt(const engine::json::Json& v, const char* member, int& out, std::string& error)
{
    // Only what the serializer itself writes: an integer that fits the field. 1.0, 1e3 or
    // 4294967296 are not silently rounded or wrapped into some other progress.
    if (!v.is_number_integer()) {
        error = std::string("member \"") + member + "\" is " + engine::json::TypeOf(v) + " (" +
                engine::json::Shown(v) + "), not a whole number";
        return false;
    }
    const bool fits = v.is_number_unsigned()
                          ? v.get<std::uint64_t>() <= static_cast<std::uint64_t>(std::numeric_limits<int>::max())
                          : v.get<std::int64_t>() >= std::numeric_limits<int>::min() &&
                                v.get<std::int64_t>() <= std::numeric_limits<int>::max();
    if (!fits) {
        error = std::string("member \"") + member + "\" is " + engine::json::Shown(v) + ", outside the 32-bit range";
        return false;
    }
    out = static_cast<int>(v.get<std::int64_t>());
    return true;
}

}  // namespace

std::string GMF_LoadSaved::GetSavePath() { return PathText(kFileName); }

GMF_SaveData GMF_LoadSaved::SaveObjectCreator()
{
    const GMF_SaveData& current = GMF_SaveData::Instance;
    return GMF_SaveData(current.RemoveAds, current.Level, current.Coins);
}

std::string GMF_LoadSaved::Serialize(const GMF_SaveData& record)
{
    nlohmann::ordered_json j;
    j["RemoveAds"] = record.RemoveAds;
    j["Level"] = record.Level;
    j["Coins"] = record.Coins;
    j["hashOfSaveData"] = record.hashOfSaveData ? nlohmann::ordered_json(*record.hashOfSaveData) : nullptr;
    // A digest read from a file is valid UTF-8 (the parser checks); replacing keeps dump from
    // throwing should that ever change.
    return j.dump(kIndent, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

std::string GMF_LoadSaved::SaveObjectJSON() { return Serialize(SaveObjectCreator()); }

std::string GMF_LoadSaved::HashGenerator(std::string_view saveContent) { return engine::Sha256Hex(saveContent); }

bool GMF_LoadSaved::ParseSaveText(std::string_view text, GMF_SaveData& record, std::string& error)
{
    engine::json::Json j;
    error = engine::json::Parse(text, kFileName, j);
    if (!error.empty()) return false;
    if (!j.is_object()) {
        error = "the file holds " + engine::json::TypeOf(j) + ", not a save record";
        return false;
    }
    // Into a copy: a fault in a later member must not leave half of the file applied.
    GMF_SaveData parsed = record;
    if (const auto it = j.find("RemoveAds"); it != j.end()) {
        if (!it->is_boolean()) {
            error = "member \"RemoveAds\" is " + engine::json::TypeOf(*it) + " (" + engine::json::Shown(*it) +
                    "), not true or false";
            return false;
        }
        parsed.RemoveAds = it->get<bool>();
    }
    if (const auto it = j.find("Level"); it != j.end() && !ReadInt(*it, "Level", parsed.Level, error)) return false;
    if (const auto it = j.find("Coins"); it != j.end() && !ReadInt(*it, "Coins", parsed.Coins, error)) return false;
    if (const auto it = j.find("hashOfSaveData"); it != j.end()) {
        // null is how the serializer writes "no digest"; such a file then fails the digest check.
        if (it->is_null()) {
            parsed.hashOfSaveData.reset();
        } else if (it->is_string()) {
            parsed.hashOfSaveData = it->get<std::string>();
        } else {
            error = "member \"hashOfSaveData\" is " + engine::json::TypeOf(*it) + " (" + engine::json::Shown(*it) +
                    "), not a text";
            return false;
        }
    }
    record = std::move(parsed);
    return true;
}

bool GMF_LoadSaved::SaveProgress()
{
    GMF_SaveData::Instance.hashOfSaveData = HashGenerator(SaveObjectJSON());
    // Temporary file, fsync, rename, fsync of the folder: a crash leaves the old file or the new.
    return DataFolder::Write(kFileName, Serialize(GMF_SaveData::Instance));
}

void GMF_LoadSaved::DeleteProgress()
{
    if (DataFolder::Exists(kFileName)) DataFolder::Delete(kFileName);
}

void GMF_LoadSaved::ResetProgress()
{
    GMF_SaveData::Instance = GMF_SaveData();
    DeleteProgress();
    SaveProgress();
    Log::Error("Save file modification detected, Resetting your progress !");
}

void GMF_LoadSaved::SetAsideAndReset(const std::string& why)
{
    // Nothing the player had goes without a copy: if the file cannot be kept aside it stays where
    // it is, and this run plays on the defaults without writing over it.
    if (!DataFolder::Rename(kFileName, kBadFileName)) {
        GMF_SaveData::Instance = GMF_SaveData();
        Log::Error("Save file " + GetSavePath() + " cannot be used (" + why +
                   ") nor kept aside; it is left as it is and this run starts from a new game");
        return;
    }
    Log::Error("Save file " + GetSavePath() + " cannot be used (" + why + "); kept as " + PathText(kBadFileName));
    ResetProgress();
}

void GMF_LoadSaved::LoadProgress()
{
    using Status = DataFolder::ReadResult::Status;
    DataFolder::ReadResult file = DataFolder::TryRead(kFileName, kMaxFileBytes);
    switch (file.status) {
    case Status::Missing:
        Log::Info("New Game Creation Successful --> " + GetSavePath());
        SaveProgress();
        return;
    case Status::Failed:
        // Unreadable is not damaged: the file may be fine once the folder's rights are mended.
        GMF_SaveData::Instance = GMF_SaveData();
        Log::Error(file.error + "; the save file is left as it is and this run starts from a new game");
        return;
    case Status::TooLarge:
        SetAsideAndReset(file.error);
        return;
    case Status::Ok:
        break;
    }
    std::string error;
    if (!ParseSaveText(file.bytes, GMF_SaveData::Instance, error)) {
        SetAsideAndReset(error);
        return;
    }
    // Ordinal comparison: a digest in upper case does not match, and neither does a missing one.
    if (GMF_SaveData::Instance.hashOfSaveData == HashGenerator(SaveObjectJSON())) return;
    ResetProgress();
}
