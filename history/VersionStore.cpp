/*
 * Keeps versions as files whose names carry all that is known of them, the time taken and a digest
 * of the contents, so there is no index to fall out of step. Listing parses the names and passes
 * over those that do not fit; reading checks the contents against the digest in the name. Saving
 * relies on the newest-first order of the listing to find the latest version, to date the new one
 * after it and to drop the oldest.
 */
#include "history/VersionStore.h"

#include <algorithm>
#include <chrono>
#include <cstdio>

namespace history {

namespace {

// 23 characters of time, a dash and 16 hex digits.
constexpr std::size_t nameLength = 40;  // 20261225T043558.123456Z-0123456789abcdef
constexpr int64_t microsecondsPerDay = 86'400'000'000;

// Digits only, as many as asked for; none otherwise.
std::optional<int64_t> digits(std::string_view text) {
    // Callers pass at most six characters, so the value cannot overflow.
    int64_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return value;
}

// Capitals are refused because versionName writes small letters: a version has one spelling only.
// Sixteen digits just fill the 64 bits.
std::optional<uint64_t> lowerHex(std::string_view text) {
    uint64_t value = 0;
    for (const char c : text) {
        const int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
        if (digit < 0) return std::nullopt;
        value = value << 4 | static_cast<uint64_t>(digit);
    }
    return value;
}

}  // namespace

uint64_t digestOf(std::string_view contents) {
    // FNV-1a: tells versions apart; equal contents are compared byte for byte.
    uint64_t digest = 0xcbf29ce484222325;
    // The cast matters where char is signed: byte 80h would otherwise extend its sign and flip the
    // upper bits of the digest.
    for (const char c : contents) digest = (digest ^ static_cast<uint8_t>(c)) * 0x100000001b3;
    return digest;
}

std::string versionName(int64_t microseconds, uint64_t digest) {
    using namespace std::chrono;
    // Rounds down before 1970 as well, so that inDay is never negative: -1 gives day -1 and
    // 86,399,999,999 within it, which is 1969-12-31 23:59:59.999999.
    const int64_t days = microseconds >= 0
                             ? microseconds / microsecondsPerDay
                             : -((-microseconds + microsecondsPerDay - 1) / microsecondsPerDay);
    const int64_t inDay = microseconds - days * microsecondsPerDay;
    const year_month_day date{sys_days{std::chrono::days{days}}};
    char text[96];  // room for any year the clock can give
    std::snprintf(text, sizeof text, "%04d%02u%02uT%02d%02d%02d.%06dZ-%016llx",
                  static_cast<int>(date.year()), static_cast<unsigned>(date.month()),
                  static_cast<unsigned>(date.day()), static_cast<int>(inDay / 3'600'000'000),
                  static_cast<int>(inDay / 60'000'000 % 60),
                  static_cast<int>(inDay / 1'000'000 % 60), static_cast<int>(inDay % 1'000'000),
                  static_cast<unsigned long long>(digest));
    return text;
}

std::optional<Version> versionNamed(const std::string& name) {
    // The length is tested first, which keeps every index and substr below inside the name.
    if (name.size() != nameLength || name[8] != 'T' || name[15] != '.' || name[22] != 'Z' ||
        name[23] != '-')
        return std::nullopt;
    const std::string_view text = name;
    const auto year = digits(text.substr(0, 4)), month = digits(text.substr(4, 2)),
               day = digits(text.substr(6, 2)), hour = digits(text.substr(9, 2)),
               minute = digits(text.substr(11, 2)), second = digits(text.substr(13, 2)),
               fraction = digits(text.substr(16, 6));
    const auto digest = lowerHex(text.substr(24));
    if (!year || !month || !day || !hour || !minute || !second || !fraction || !digest ||
        *hour > 23 || *minute > 59 || *second > 59)
        return std::nullopt;
    using namespace std::chrono;
    const year_month_day date{std::chrono::year{static_cast<int>(*year)},
                              std::chrono::month{static_cast<unsigned>(*month)},
                              std::chrono::day{static_cast<unsigned>(*day)}};
    // Refuses days the calendar lacks, such as February 30, which would otherwise come back from
    // versionName as another date.
    if (!date.ok()) return std::nullopt;
    const int64_t days = sys_days{date}.time_since_epoch().count();
    // For 19700102T000001.000005Z this is 86,400,000,000 + 1,000,000 + 5 = 86,401,000,005.
    const int64_t microseconds =
        days * microsecondsPerDay + ((*hour * 60 + *minute) * 60 + *second) * 1'000'000 + *fraction;
    return Version{name, microseconds, *digest};
}

std::vector<Version> VersionStore::versions() {
    std::vector<Version> found;
    for (const std::string& name : folder_.names())
        if (auto version = versionNamed(name)) found.push_back(std::move(*version));
    // Names break ties between equal times, so the order does not depend on how the folder lists
    // its entries.
    std::sort(found.begin(), found.end(), [](const Version& a, const Version& b) {
        return a.microseconds != b.microseconds ? a.microseconds > b.microseconds : a.name > b.name;
    });
    return found;
}

std::optional<std::string> VersionStore::contentsOf(const Version& version) {
    auto contents = folder_.read(version.name, largestContents);
    // A file altered or cut short since it was kept no longer fits its digest and counts as
    // unreadable.
    if (!contents || digestOf(*contents) != version.digest) return std::nullopt;
    return contents;
}

void VersionStore::keep(std::string_view contents, int64_t now) {
    if (contents.size() > largestContents)
        throw Unavailable("the file is larger than " + std::to_string(largestContents) +
                          " bytes, which no hall of fame is");
    // The list as it was before this call; the new version is never added to it.
    std::vector<Version> kept = versions();
    const uint64_t digest = digestOf(contents);
    // The digest is compared first, so only likely matches are read from disk. An unreadable
    // version equals nothing and is not reused.
    const auto same = std::find_if(kept.begin(), kept.end(), [&](const Version& version) {
        return version.digest == digest && contentsOf(version) == contents;
    });
    // With no versions begin and end are the same, hence the second test.
    if (same == kept.begin() && same != kept.end()) return;  // the newest already

    // Just after the newest, unless that is past what a name can tell (planted, surely).
    constexpr int64_t lastNameable = 253'402'300'799'999'999;  // 9999-12-31 23:59:59.999999
    const bool after = !kept.empty() && kept.front().microseconds < lastNameable;
    // Keeps the order right when the clock was set back: with the newest at 1000 and now at 900,
    // the version is dated 1001.
    const int64_t taken = after ? std::max(now, kept.front().microseconds + 1) : now;
    const std::string name = versionName(taken, digest);
    if (same != kept.end()) {
        // Contents returning from an older version take its file along under the new time, so they
        // are not stored twice. Its entry then leaves the list, so that the removal below counts
        // only the other versions, with one place of keptVersions set aside for this one.
        folder_.rename(same->name, name);
        kept.erase(same);
    } else {
        folder_.write(name, contents);
    }
    // The new version is in place: the oldest beyond the number kept may go.
    for (std::size_t i = keptVersions - 1; i < kept.size(); ++i) folder_.remove(kept[i].name);
}

}  // namespace history
