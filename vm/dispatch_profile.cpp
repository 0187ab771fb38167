/*
 * Counts which two and three dispatches follow each other and prints the most frequent sequences
 * to stderr. The labels are registered first, giving each code address its table number; each
 * dispatch then looks up its number and combines it with the two before it. The counts live in one
 * static object whose destructor writes the report at normal process exit.
 */
#include "vm/dispatch_profile.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <unordered_map>
#include <vector>

#include "vm/primitive_names.h"

namespace vm {

namespace {

using Key = std::uint64_t;

struct Profile {
    std::unordered_map<const void*, int> number_of;
    // A key packs 16 bits per number, the newest lowest: 3 followed by 5 is 0x30005.
    std::unordered_map<Key, std::uint64_t> pairs, triples;
    // -1 means no dispatch yet, so the first one counts no pair and the second no triple.
    int before_last = -1, last = -1;

    ~Profile() {
        report("pairs", pairs, 2);
        report("triples", triples, 3);
    }

    static const char* name(int number) {
        const PrimitiveInfo* info = primitive_info(number);
        return info ? info->name : "?";
    }

    void report(const char* what, const std::unordered_map<Key, std::uint64_t>& counts, int length) {
        std::vector<std::pair<std::uint64_t, Key>> order;
        for (auto [key, n] : counts) order.emplace_back(n, key);
        std::size_t shown = std::min<std::size_t>(order.size(), 40);
        // Only the entries to be shown are sorted; the order of equal counts is unspecified.
        std::partial_sort(order.begin(), order.begin() + shown, order.end(),
                          [](auto& a, auto& b) { return a.first > b.first; });
        std::fprintf(stderr, "most frequent %s:\n", what);
        for (std::size_t i = 0; i < shown; ++i) {
            std::fprintf(stderr, "%14llu ", static_cast<unsigned long long>(order[i].first));
            // Unpacks from the highest 16 bits down, so names print in execution order.
            for (int k = length - 1; k >= 0; --k)
                std::fprintf(stderr, " %s", name(static_cast<int>((order[i].second >> (16 * k)) & 0xffff)));
            std::fprintf(stderr, "\n");
        }
    }
};

Profile profile;

}  // namespace

void profile_labels(void* const* labels, int entries) {
    // Null entries have no code and are skipped; emplace keeps the first number if an address
    // occurs twice.
    for (int k = 0; k < entries; ++k)
        if (labels[k] != nullptr) profile.number_of.emplace(labels[k], k);
}

void profile_dispatch(const void* code) {
    auto found = profile.number_of.find(code);
    // An unregistered address counts as 0xffff, which still fits its 16-bit field.
    int number = found == profile.number_of.end() ? 0xffff : found->second;
    if (profile.last >= 0) {
        ++profile.pairs[(Key(profile.last) << 16) | Key(number)];
        if (profile.before_last >= 0)
            ++profile.triples[(Key(profile.before_last) << 32) | (Key(profile.last) << 16) | Key(number)];
    }
    // The shift must follow the counting, and before_last must take the old last before it is
    // overwritten.
    profile.before_last = profile.last;
    profile.last = number;
}

}  // namespace vm
