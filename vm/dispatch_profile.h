// The profiling build (MORVAK_COUNT=2): which routines and primitives follow
// each other most often, the data from which superinstructions are chosen.
#pragma once

namespace vm {

// The table of code addresses in table order (ended by the entry past the
// last primitive), so that the report can name what it counted.
void profile_labels(void* const* labels, int entries);
// One dispatch to the routine or primitive whose code is at `code`.
void profile_dispatch(const void* code);

}  // namespace vm
