/*
 * Implements the helpers that scripts call for transforms, materials, files, patterns and colour
 * texts. Material edits take a list from the renderer, change that local copy and set it back,
 * since changing the copy alone would not reach the renderer. Appending and trimming work on the
 * renderer's own materials, removal by material on the shared ones. Both file functions get their
 * path from one helper that refuses unsuitable names before the disk is touched. Colour parsing
 * and printing are each other's inverse for eight lower-case digits.
 */
#include "util/Utility.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "base/DiskChanges.h"
#include "base/Exceptions.h"
#include "base/Regex.h"
#include "base/RelativePath.h"
#include "engine/Application.h"
#include "engine/Object.h"
#include "engine/SceneObject.h"
#include "engine/Time.h"
#include "engine/Transform.h"
#include "engine/render/Material.h"
#include "engine/render/Renderer.h"
#include "engine/ui/RectTransform.h"
#include "util/FloatText.h"

namespace Vorn {

namespace {

// Takes both letter cases; -1 marks a character that is no hexadecimal digit and is left for the
// caller to reject.
int HexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// The two characters at `start` as one hexadecimal byte.
std::uint8_t HexByte(std::string_view text, std::size_t start) {
    // Checked before either character is read. A seven-character colour fails here: its alpha
    // starts at 6 and would need a length of 8.
    if (start + 2 > text.size()) {
        throw ArgumentOutOfRangeException(
            "length", "Index and length must refer to a location within the string.");
    }
    int high = HexDigit(text[start]);
    int low = HexDigit(text[start + 1]);
    if (high < 0 || low < 0) {
        throw FormatException("Could not find any recognizable digits.");
    }
    // The first character is the high half: "1f" is 1 * 16 + 15 = 31.
    return static_cast<std::uint8_t>(high * 16 + low);
}

// The file's place inside the persistent data folder. Names come from scripts,
// which updates can replace, so none may climb out of the folder.
std::filesystem::path PersistentFile(const std::string& fileName) {
    auto relative = RelativePath::Normalize(fileName);
    // An empty result would name the data folder itself, so it is refused along with names that
    // cannot be normalized.
    if (!relative || relative->empty()) {
        throw ArgumentException("The file name must stay inside the persistent data folder.",
                                "fileName");
    }
    // The / operator drops its left side when the right side is absolute, so this join relies on
    // the path being relative.
    return std::filesystem::path(Engine::Application::persistentDataPath()) / *relative;
}

// The starting node can itself be the match. A match deep below the first child wins over a second
// child that matches directly.
std::shared_ptr<Engine::Transform> FindDepthFirst(const std::shared_ptr<Engine::Transform>& node,
                                                  const std::string& childName) {
    if (node->name() == childName) {
        return node;
    }
    for (const auto& child : node->children()) {
        if (auto found = FindDepthFirst(child, childName)) {
            return found;
        }
    }
    return nullptr;
}

}  // namespace

std::shared_ptr<Engine::Transform> Utility::GetTransformInChildren(
    const std::shared_ptr<Engine::Transform>& parent, const std::string& childName) {
    if (Engine::Object::IsNull(parent) || childName.empty()) {
        return nullptr;
    }
    return FindDepthFirst(parent, childName);
}

// Entries are appended as given, duplicates included. The same renderer is returned, not a new
// one.
std::shared_ptr<Engine::SkinnedMeshRenderer> Utility::AddMaterialsToEnd(
    const std::shared_ptr<Engine::SkinnedMeshRenderer>& smr,
    const std::vector<std::shared_ptr<Engine::Material>>& materials) {
    std::vector<std::shared_ptr<Engine::Material>> list = smr->materials();
    list.insert(list.end(), materials.begin(), materials.end());
    smr->SetMaterials(std::move(list));
    return smr;
}

std::shared_ptr<Engine::SkinnedMeshRenderer> Utility::RemoveMaterialsInEnd(
    const std::shared_ptr<Engine::SkinnedMeshRenderer>& smr, int removeLength) {
    // Must come before the cast below: -1 as std::size_t is a huge number and would pass for "all
    // or more", returning without an error.
    if (removeLength < 0) {
        throw ArgumentOutOfRangeException("removeLength");
    }
    std::vector<std::shared_ptr<Engine::Material>> list = smr->materials();
    // With three materials, removing 2 leaves one, but removing 3 leaves all three.
    if (static_cast<std::size_t>(removeLength) >= list.size()) {
        return smr;
    }
    list.resize(list.size() - static_cast<std::size_t>(removeLength));
    smr->SetMaterials(std::move(list));
    return smr;
}

void Utility::RemoveMaterial(const std::shared_ptr<Engine::Renderer>& renderer,
                             const std::shared_ptr<Engine::Material>& material) {
    std::vector<std::shared_ptr<Engine::Material>> list = renderer->sharedMaterials();
    // Compares pointers, so a different material with the same contents does not match.
    auto last = std::find(list.rbegin(), list.rend(), material);
    if (last == list.rend()) {
        return;
    }
    // The base of a reverse iterator lies one past its element, hence the step on before
    // converting. Removing A from [A, B, A] finds index 2, erases exactly that entry and leaves
    // [A, B].
    list.erase(std::next(last).base());
    renderer->SetSharedMaterials(std::move(list));
}

void Utility::RemoveMaterials(const std::shared_ptr<Engine::Renderer>& renderer,
                              const std::vector<std::shared_ptr<Engine::Material>>& materials) {
    // Each entry removes one occurrence at most, so a material listed twice loses two. The shared
    // list is read again for each entry and shows the earlier removals.
    for (const auto& material : materials) {
        RemoveMaterial(renderer, material);
    }
}

std::optional<std::array<Engine::Vector3, 4>> Utility::GetWorldCorners(
    const std::shared_ptr<Engine::UI::RectTransform>& rectTransform) {
    if (Engine::Object::IsNull(rectTransform)) {
        return std::nullopt;
    }
    return rectTransform->GetWorldCorners();
}

std::string Utility::SetMaterialUniqueName(const std::shared_ptr<Engine::Material>& material) {
    // The clock is read once, so the returned text is exactly what was appended. Another call on
    // the same material adds a further suffix after the first.
    std::string suffix = FloatText(Engine::Time::realtimeSinceStartup());
    material->SetName(material->name() + suffix);
    return suffix;
}

std::shared_ptr<Engine::Material> Utility::GetMaterialByName(
    const std::shared_ptr<Engine::Renderer>& renderer, const std::string& name) {
    for (const auto& material : renderer->materials()) {
        // Null slots are skipped. The match is case-sensitive and the first hit wins: searching
        // for "Skin" returns "SkinHead" if that comes earlier. An empty name matches the first
        // material that is not null.
        if (material && material->name().find(name) != std::string::npos) {
            return material;
        }
    }
    return nullptr;
}

bool Utility::IsSceneObjectNull(const std::shared_ptr<Engine::SceneObject>& go) {
    return Engine::Object::IsNull(go);
}

bool Utility::IsTransformNull(const std::shared_ptr<Engine::Transform>& tr) {
    return Engine::Object::IsNull(tr);
}

bool Utility::IsObjectNull(const std::shared_ptr<Engine::Object>& obj) {
    return Engine::Object::IsNull(obj);
}

std::string Utility::Object2String(const std::shared_ptr<Engine::Object>& obj) {
    return obj ? obj->ToString() : std::string();
}

std::string Utility::FileReadAllText(const std::string& fileName) {
    std::filesystem::path path = PersistentFile(fileName);
    std::error_code error;
    // The error_code form reports failure without throwing, so a directory or a failed query also
    // reads as empty text. A regular file that cannot be opened throws instead.
    if (!std::filesystem::is_regular_file(path, error)) {
        return {};
    }
    // Binary mode keeps line endings as they are on disk.
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        throw IOException("Could not read the file '" + path.string() + "'.");
    }
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) {
        throw IOException("Could not read the file '" + path.string() + "'.");
    }
    // A byte-order mark is not part of the text.
    if (text.size() >= 3 && text.compare(0, 3, "\xEF\xBB\xBF") == 0) {
        text.erase(0, 3);
    }
    return text;
}

void Utility::FileWriteAllText(const std::string& fileName, const std::string& content) {
    std::filesystem::path path = PersistentFile(fileName);
    // Opening empties an existing file at once, so a failure further on does not bring the old
    // text back. Missing folders are not created; the open fails instead.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    // Placed before the checks, so the change is noted even when opening or writing fails.
    DiskChanges::Note();
    if (!out) {
        throw IOException("Could not write the file '" + path.string() + "'.");
    }
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
    // Closing flushes what is still buffered, so the check has to follow it to catch an error that
    // shows up only then, such as a full disk.
    out.close();
    if (!out) {
        throw IOException("Could not write the file '" + path.string() + "'.");
    }
}

bool Utility::Regex_IsMatch(std::string_view input, std::string_view pattern) {
    return Regex::IsMatch(input, pattern);
}

// "ff8000" gives 255, 128, 0 with alpha 255. A leading '#' is not skipped and ends in
// FormatException; characters after the eighth are not read.
Utility::RGBA Utility::ColorHx16ToRGBA(std::string_view colorHx16toRGB) {
    RGBA color;
    color.r = HexByte(colorHx16toRGB, 0);
    color.g = HexByte(colorHx16toRGB, 2);
    color.b = HexByte(colorHx16toRGB, 4);
    color.a = colorHx16toRGB.size() > 6 ? HexByte(colorHx16toRGB, 6) : 255;
    return color;
}

std::string Utility::RGBAToColorHx16(std::uint8_t r, std::uint8_t g, std::uint8_t b,
                                     std::uint8_t a) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text;
    // Writes the high half of each byte first, so 31 becomes "1f" and 0 becomes "00". The text
    // thus has eight characters for any input.
    for (std::uint8_t value : {r, g, b, a}) {
        text += kDigits[value >> 4];
        text += kDigits[value & 0x0f];
    }
    return text;
}

}  // namespace Vorn
