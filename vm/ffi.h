// Calls into host machine code at addresses the image holds in cells.
//
// The argument-passing calls (CALLn, FCALLn) hand n cells from the data stack to a
// function of n Cell parameters in the host's ordinary calling convention (cdecl
// on i386). The call is spelled out at compile time for each n, so no argument
// list is built at run time: call_cells<R, n>(f, sp) is exactly
// reinterpret_cast<R (*)(Cell, ..., Cell)>(f)(sp[n], ..., sp[1]).
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>

#include "vm/types.h"

namespace vm {

// What CALL-HOST calls: works on the stacks through SP and FP.
using HostRoutine = void (*)();
// What CALL-HOST-SP calls: gets the data-stack pointer and the address of FP,
// returns the new data-stack pointer.
using HostStackRoutine = Cell* (*)(Cell* sp, Float** fp);

// The machine address in cell f as a pointer to a function of type Fn.
template <typename Fn>
inline Fn host_function(Cell f) {
    return reinterpret_cast<Fn>(static_cast<std::uintptr_t>(static_cast<UCell>(f)));
}

namespace detail {
template <std::size_t>
using CellParameter = Cell;

template <typename R, std::size_t... I>
inline R call_cells(Cell f, const Cell* sp, std::index_sequence<I...>) {
    constexpr std::size_t n = sizeof...(I);
    using Fn = R (*)(CellParameter<I>...);
    return host_function<Fn>(f)(sp[n - I]...);
}
}  // namespace detail

// Calls the function at f with the n cells sp[n] (deepest, first argument) down
// to sp[1] (last argument); the top item, the address itself, is not passed.
template <typename R, std::size_t n>
inline R call_cells(Cell f, const Cell* sp) {
    return detail::call_cells<R>(f, sp, std::make_index_sequence<n>{});
}

}  // namespace vm
