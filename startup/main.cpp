#include "vm/engine.h"

int main(int, char**) {
    vm::engine(nullptr, nullptr, nullptr, nullptr, nullptr);
    return 0;
}
