#include "cli/ImportCommand.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>

#include "app/FieldValidator.h"
#include "app/HallOfFameFile.h"
#include "app/PilotForm.h"
#include "app/StartUpFiles.h"
#include "cli/EndHeld.h"
#include "cli/Failure.h"
#include "cli/FailureCause.h"
#include "cli/PilotFile.h"
#include "failure/FatalError.h"
#include "pc/Cp437.h"

namespace cli {

namespace {

using Json = nlohmann::json;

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
    app::PilotForm form = formOf(record, wanted, nameCp437);
    app::FieldValidator(form);  // corrected as the edit form corrects; nothing drawn

    PlannedWrite write{change.number, {}, {}};
    try {
        write.record = app::recordFromForm(form);
    } catch (const failure::FatalError& error) {
        throw Failure(documentName + ": " + change.place + ": the values do not fit the record (" +
                      error.what() + ")");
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

// Writes the planned records whole or not at all: what would end the program
// waits from the first record to the version kept after the last, and a write
// that fails puts back the records written before it.
void writeAll(const HallOfFameContents& contents, const std::vector<PlannedWrite>& writes,
              app::VersionKeeper& versions) {
    app::HallOfFameFile file;
    // The system's word, the cause where hofedit knows it, then what became of the file.
    const auto cannotWrite = [&](const failure::FatalError& error, const std::string& outcome) {
        const std::string cause = causeOf(error, "'" + contents.shown + "'");
        return Failure("cannot write '" + contents.shown + "': " + error.what() +
                       (cause.empty() ? "" : " (" + cause + ")") + outcome);
    };
    try {
        file.open(contents.path);
    } catch (const failure::FatalError& error) {
        throw cannotWrite(error, "");
    }
    const auto changedMeanwhile = [&] {
        return Failure("'" + contents.shown + "' was changed by another program while it was " +
                       "read; nothing written");
    };
    if (contents.expected && file.openFile() != *contents.expected) throw changedMeanwhile();
    std::size_t written = 0;
    // Outside the try: a failure's putting back is held too.
    std::optional<EndHeld> held;
    try {
        // A program that takes no lock (the game) may have written since the
        // records were read: then nothing is written over its change.
        for (const auto& write : writes) {
            const int32_t position = app::PilotRecord::filePosition(write.number);
            if (file.readRecord(position) != contents.records[write.number - 1])
                throw changedMeanwhile();
        }
        held.emplace();
        versions.writesBegin();
        for (; written < writes.size(); ++written)
            file.writeRecord(app::PilotRecord::filePosition(writes[written].number),
                             writes[written].record);
        file.close();
        versions.keepLater(contents.path, contents.expected)();
        versions.writesEnded();
    } catch (const failure::FatalError& error) {
        // The file as it was, record by record, or as much of it as goes back.
        std::string outcome = "; nothing written";
        try {
            while (written > 0) {
                const PlannedWrite& undone = writes[--written];
                file.writeRecord(app::PilotRecord::filePosition(undone.number),
                                 contents.records[undone.number - 1]);
            }
            if (held) versions.writesEnded();
        } catch (const failure::FatalError&) {
            outcome =
                "; some pilots are written and some not: HALLFAME.BAK holds the file as "
                "it was";
        }
        throw cannotWrite(error, outcome);
    }
}

}  // namespace

void importPilots(const std::string& jsonText, const std::string& documentName,
                  const std::string& directory, std::ostream& err, app::VersionKeeper& versions) {
    const std::vector<PilotChange> changes = parsePilots(jsonText, documentName);
    HallOfFameContents contents = findHallOfFameFile(directory);
    // Held to the end: no editor or other command works on the file meanwhile.
    dos::FileLock lock;
    lockForWriting(lock, contents);
    // Each step below reaches the file locked, or does nothing.
    contents.expected = lock.identity();
    readRecords(contents);

    // Every pilot is converted and checked before anything is touched.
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

    versions.keepLater(contents.path, contents.expected)();
    // A script has nobody watching: without a backup nothing is written.
    if (!app::backUpHallOfFame(contents.path, contents.expected))
        throw Failure("cannot back up '" + contents.shown + "' to HALLFAME.BAK; nothing written");
    for (const auto& write : writes)
        for (const auto& line : write.corrections) err << "hofedit: " << line << '\n';
    if (writes.empty()) return;
    writeAll(contents, writes, versions);
}

}  // namespace cli
