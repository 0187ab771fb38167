// Basic data types of the virtual machine: a cell is 32 bits, characters and
// address units are bytes, floats are IEEE doubles. The engine is built for a
// 32-bit address space, so every host address fits in a cell.
#pragma once

#include <cstdint>

namespace vm {

using Cell = std::int32_t;
using UCell = std::uint32_t;
using DCell = std::int64_t;
using UDCell = std::uint64_t;
using Float = double;
using Byte = unsigned char;

static_assert(sizeof(void*) == sizeof(Cell), "the engine needs a 32-bit address space");
static_assert(sizeof(Float) == 8);

constexpr Cell cell_size = 4;
constexpr Cell float_size = 8;
constexpr Cell forth_true = -1;
constexpr Cell forth_false = 0;

// Converts a cell into a pointer of the wanted type and back.
template <typename T = Cell>
inline T* to_ptr(Cell c) { return reinterpret_cast<T*>(static_cast<std::uintptr_t>(static_cast<UCell>(c))); }
template <typename T>
inline Cell to_cell(T* p) { return static_cast<Cell>(reinterpret_cast<std::uintptr_t>(p)); }

}  // namespace vm
