/*
 * Prints the pilots of a hall-of-fame file as an aligned text table or as JSON. listPilots reads
 * the records, turns each into a PilotValues numbered from 1, and hands the array to writeTable or
 * writeJson. Both take their headings or keys from pilotFields, so the order of that table fixes
 * the order of the output.
 */
#include "cli/ListCommand.h"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <vector>

#include "charset/Codeset.h"
#include "cli/PilotFile.h"
#include "pc/Cp437.h"

namespace cli {

namespace {

struct Cell {
    std::string text;
    std::size_t width;  // in characters
    bool left;
};

}  // namespace

void writeTable(const Pilots& pilots, const std::string& codeset, std::ostream& out) {
    std::vector<std::vector<Cell>> rows;
    std::vector<Cell> header{{"No", 2, false}};
    for (const auto& field : pilotFields)
        header.push_back({std::string(field.header), field.header.size(), field.key == "name"});
    rows.push_back(header);
    for (const auto& pilot : pilots) {
        std::vector<Cell> row{{std::to_string(pilot.number), 0, false}};
        // Every PC character takes one column, in whichever set it goes out.
        row.push_back({charset::encodeText(pilot.name, codeset), pc::glyphCount(pilot.name), true});
        for (const int64_t number : pilot.numbers)
            row.push_back({std::to_string(number), 0, false});
        // A width of 0 stands for "not measured yet". Digits and a minus sign take one byte each,
        // so the byte count serves as the width.
        for (auto& cell : row)
            if (cell.width == 0) cell.width = cell.text.size();
        rows.push_back(row);
    }
    std::vector<std::size_t> widths(header.size(), 0);
    for (const auto& row : rows)
        for (std::size_t i = 0; i < row.size(); ++i) widths[i] = std::max(widths[i], row[i].width);
    for (const auto& row : rows) {
        std::string line;
        for (std::size_t i = 0; i < row.size(); ++i) {
            // widths[i] is the largest width in column i, so the unsigned subtraction cannot wrap.
            // Under the heading "AFC" the value 7 gets two blanks before it.
            const std::string padding(widths[i] - row[i].width, ' ');
            if (i > 0) line += "  ";
            line += row[i].left ? row[i].text + padding : padding + row[i].text;
        }
        line.erase(line.find_last_not_of(' ') + 1);
        out << line << '\n';
    }
}

void writeJson(const Pilots& pilots, std::ostream& out) {
    // ordered_json keeps keys in the order they are inserted; the plain json type would sort them
    // by name.
    auto document = nlohmann::ordered_json::array();
    for (const auto& pilot : pilots) {
        nlohmann::ordered_json object;
        object["number"] = pilot.number;
        object[pilotFields[0].key] = pilot.name;
        for (std::size_t i = 0; i < pilot.numbers.size(); ++i)
            object[pilotFields[i + 1].key] = pilot.numbers[i];
        document.push_back(object);
    }
    out << document.dump(2) << '\n';
}

void listPilots(const std::string& directory, bool json, std::ostream& out) {
    const HallOfFameContents contents = readHallOfFame(directory);
    Pilots pilots;
    for (int i = 0; i < pilotCount; ++i) pilots[i] = valuesOf(i + 1, contents.records[i]);
    if (json)
        writeJson(pilots, out);
    else
        writeTable(pilots, charset::localeCodeset(), out);
}

}  // namespace cli
