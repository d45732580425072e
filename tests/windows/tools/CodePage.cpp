// For the tests: code_page.exe says the console's code pages ("output N
// input M"); code_page.exe N sets both to N first.
#include <windows.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    if (argc == 2) {
        const auto page = static_cast<UINT>(std::atoi(argv[1]));
        SetConsoleOutputCP(page);
        SetConsoleCP(page);
    }
    std::printf("output %u input %u\n", GetConsoleOutputCP(), GetConsoleCP());
    return 0;
}
