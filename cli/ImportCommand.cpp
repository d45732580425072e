#include "cli/ImportCommand.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <nlohmann/json.hpp>
#include <set>

#include "app/FieldValidator.h"
#include "app/HallOfFameFile.h"
#include "app/PilotForm.h"
#include "app/StartUpFiles.h"
#include "cli/Failure.h"
#include "cli/PilotFile.h"
#include "failure/FatalError.h"
#include "pc/Cp437.h"

namespace cli {

namespace {

using Json = nlohmann::json;

std::string placeOf(std::size_t index, std::string_view key = {}) {
    // Appended piece by piece: "[" + ... draws a false -Wrestrict from GCC 12.
    std::string place = "[";
    place += std::to_string(index);
    place += ']';
    if (!key.empty()) {
        place += '.';
        place += key;
    }
    return place;
}

// A key given twice in one object would otherwise quietly keep the last value.
Json parseRefusingRepeatedKeys(const std::string& jsonText, const std::string& documentName) {
    std::vector<std::set<std::string>> open;
    const Json::parser_callback_t callback = [&](int, Json::parse_event_t event, Json& parsed) {
        if (event == Json::parse_event_t::object_start) open.emplace_back();
        if (event == Json::parse_event_t::object_end) open.pop_back();
        if (event == Json::parse_event_t::key &&
            !open.back().insert(parsed.get<std::string>()).second)
            throw Failure(documentName + ": key " + parsed.dump() +
                          " is given twice in one object");
        return true;
    };
    try {
        return Json::parse(jsonText, callback);
    } catch (const Json::parse_error& error) {
        // The library's text starts with its own error id in brackets.
        std::string what = error.what();
        const auto idEnd = what.find("] ");
        if (what.starts_with("[json.exception") && idEnd != std::string::npos)
            what.erase(0, idEnd + 2);
        throw Failure(documentName + ": " + what);
    }
}

int64_t wholeNumber(const Json& value, const std::string& where) {
    if (value.is_number_unsigned() && value.get<uint64_t>() > INT64_MAX)
        throw Failure(where + ": " + value.dump() + " is too large");
    if (value.is_number_integer()) return value.get<int64_t>();
    if (value.is_number_float())
        throw Failure(where + ": " + value.dump() + " is not a whole number");
    throw Failure(where + ": " + value.dump() + " is not a number");
}

std::string cp437Name(const Json& value, const std::string& where) {
    if (!value.is_string()) throw Failure(where + ": " + value.dump() + " is not a text");
    const std::string utf8 = value.get<std::string>();
    std::string name;
    // The parser has checked the UTF-8: every character has its code point.
    pc::forEachCharacter(utf8, [&](std::optional<char32_t> codePoint) {
        const char32_t cp = codePoint.value_or(0);
        const auto code = cp != 0 && cp < 0x80 ? std::optional<uint8_t>(static_cast<uint8_t>(cp))
                                               : pc::unicodeToCp437(cp);
        if (!code) {
            std::string character;
            pc::appendUtf8(character, cp);
            throw Failure(where + ": " + value.dump() + " has " + Json(character).dump() +
                          ", which the PC character set lacks");
        }
        name += static_cast<char>(*code);
    });
    if (name.size() > app::PilotRecord::nameLength)
        throw Failure(where + ": " + value.dump() + " is longer than " +
                      std::to_string(app::PilotRecord::nameLength) + " PC characters");
    return name;
}

// The name text as the field editor leaves a name: blanks up to the field's
// length, with a code 0 after the last character that is not blank.
std::string typedNameText(const std::string& name) {
    std::string text = name;
    text.resize(app::PilotForm::nameWidth, ' ');
    const auto last = text.find_last_not_of(std::string(" \0", 2));
    const std::size_t end = last == std::string::npos ? 0 : last + 1;
    if (end < text.size()) text[end] = '\0';
    return text;
}

// The form texts a pilot's values stand for, on top of those the record shows.
app::PilotForm formOf(const app::PilotRecord& record, const PilotValues& values,
                      const std::string& nameCp437) {
    app::PilotForm form = app::formFromRecord(record);
    form.nameText = typedNameText(nameCp437);
    for (std::size_t i = 0; i < values.numbers.size(); ++i) {
        std::string& text = form.text(static_cast<int>(i) + 2);
        // The score fields keep their width, as they do in the form.
        const std::size_t width = text.size();
        text = std::to_string(values.numbers[i]);
        if (text.size() < width) text.resize(width, ' ');
    }
    return form;
}

struct PlannedWrite {
    int number;
    app::PilotRecord record;
    std::vector<std::string> corrections;
};

std::string describe(const PilotValues& values, std::size_t field) {
    return field == 0 ? Json(values.name).dump() : std::to_string(values.numbers[field - 1]);
}

PlannedWrite plan(const PilotChange& change, const app::PilotRecord& record,
                  const PilotValues& wanted, const std::string& nameCp437,
                  const std::string& documentName) {
    const app::PilotForm form = app::FieldValidator(formOf(record, wanted, nameCp437)).form;

    PlannedWrite write{change.number, {}, {}};
    try {
        write.record = app::recordFromForm(form);
    } catch (const failure::FatalError& error) {
        throw Failure(documentName + ": pilot " + std::to_string(change.number) +
                      ": the values do not fit the record (" + error.what() + ")");
    }
    const PilotValues stored = valuesOf(change.number, write.record);
    for (std::size_t field = 0; field < pilotFields.size(); ++field) {
        const std::string asked = describe(wanted, field), got = describe(stored, field);
        if (asked != got)
            write.corrections.push_back("pilot " + std::to_string(change.number) + ": " +
                                        std::string(pilotFields[field].key) + " " + asked +
                                        " corrected to " + got);
    }
    return write;
}

}  // namespace

std::vector<PilotChange> parsePilots(const std::string& jsonText, const std::string& documentName) {
    const Json document = parseRefusingRepeatedKeys(jsonText, documentName);
    if (!document.is_array())
        throw Failure(documentName + ": the document is not an array of pilots");
    std::vector<PilotChange> changes;
    std::set<int> seen;
    for (std::size_t index = 0; index < document.size(); ++index) {
        const Json& object = document[index];
        const std::string where = documentName + ": " + placeOf(index);
        if (!object.is_object())
            throw Failure(where + ": " + object.dump() + " is not a pilot object");
        if (!object.contains("number")) throw Failure(where + ": the pilot has no \"number\"");
        PilotChange change;
        for (const auto& [key, value] : object.items()) {
            const std::string place = documentName + ": " + placeOf(index, key);
            if (key == "number") {
                const int64_t number = wholeNumber(value, place);
                if (number < 1 || number > pilotCount)
                    throw Failure(place + ": " + value.dump() + " is not a pilot number (1-8)");
                change.number = static_cast<int>(number);
                if (!seen.insert(change.number).second)
                    throw Failure(place + ": pilot " + value.dump() + " is given twice");
                continue;
            }
            const auto field = std::find_if(pilotFields.begin(), pilotFields.end(),
                                            [&](const PilotField& f) { return f.key == key; });
            if (field == pilotFields.end()) throw Failure(place + ": unknown key");
            if (field == pilotFields.begin()) {
                change.nameCp437 = cp437Name(value, place);
                change.name = value.get<std::string>();
            } else {
                change.numbers[static_cast<std::size_t>(field - pilotFields.begin()) - 1] =
                    wholeNumber(value, place);
            }
        }
        changes.push_back(change);
    }
    return changes;
}

void importPilots(const std::string& jsonText, const std::string& documentName,
                  const std::string& directory, std::ostream& err) {
    const std::vector<PilotChange> changes = parsePilots(jsonText, documentName);
    const HallOfFameContents contents = readHallOfFame(directory);

    std::vector<PlannedWrite> writes;
    for (const PilotChange& change : changes) {
        const app::PilotRecord& record = contents.records[change.number - 1];
        const PilotValues current = valuesOf(change.number, record);
        PilotValues wanted = current;
        if (change.name) wanted.name = *change.name;
        for (std::size_t i = 0; i < wanted.numbers.size(); ++i)
            if (change.numbers[i]) wanted.numbers[i] = *change.numbers[i];
        if (wanted == current) continue;  // its bytes stay as they are
        const std::string nameCp437 =
            change.name ? change.nameCp437 : pc::utf8ToCp437(current.name);
        writes.push_back(plan(change, record, wanted, nameCp437, documentName));
    }

    // A script has nobody watching: without a backup nothing is written.
    if (!app::backUpHallOfFame(contents.path))
        throw Failure("cannot back up '" + contents.shown + "' to HALLFAME.BAK; nothing written");
    for (const auto& write : writes)
        for (const auto& line : write.corrections) err << "hofedit: " << line << '\n';
    if (writes.empty()) return;
    try {
        app::HallOfFameFile file;
        file.open(contents.path);
        for (const auto& write : writes)
            file.writeRecord(app::PilotRecord::filePosition(write.number), write.record);
        file.close();
    } catch (const failure::FatalError& error) {
        throw Failure("cannot write '" + contents.shown + "': " + error.what());
    }
}

std::string documentName(const std::string& path) {
    return path == "-" ? "standard input" : path;
}

std::string readDocument(const std::string& path) {
    std::FILE* const input = path == "-" ? stdin : std::fopen(path.c_str(), "rbe");
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> owned(input == stdin ? nullptr : input,
                                                                std::fclose);
    const auto fail = [&] {
        throw Failure("cannot read '" + documentName(path) + "': " + std::strerror(errno));
    };
    if (!input) fail();
    std::string text;
    char buffer[4096];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, input)) > 0) text.append(buffer, n);
    if (std::ferror(input)) fail();
    return text;
}

}  // namespace cli
