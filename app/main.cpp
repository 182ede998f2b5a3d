// The quillwin executable: wires the platform implementations to the program.
#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--version") == 0) {
            std::puts("Version 12.6za");
            return 0;
        }
    }
    return 0;
}
