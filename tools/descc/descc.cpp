// descc OUTPUT.cpp INPUT.desc...: compiles terminal descriptors into the
// engine's tables. Any error in any input fails the build, listing them all.
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "descriptor_compiler.h"

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: descc OUTPUT.cpp INPUT.desc...\n");
        return 2;
    }
    std::vector<std::string> errors;
    std::vector<qw::descc::Descriptor> out;
    for (int i = 2; i < argc; ++i) {
        std::ifstream in(argv[i], std::ios::binary);
        if (!in) {
            errors.push_back(std::string(argv[i]) + ": cannot read");
            continue;
        }
        std::stringstream ss;
        ss << in.rdbuf();
        std::string name = argv[i];
        size_t slash = name.find_last_of('/');
        if (slash != std::string::npos) name = name.substr(slash + 1);
        size_t before = errors.size();
        auto d = qw::descc::CompileDescriptor(ss.str(), name, errors);
        if (errors.size() == before) {
            for (const auto& prev : out)
                if (prev.name == d.name) errors.push_back(name + ": descriptor name " + d.name + " used twice");
            out.push_back(std::move(d));
        }
    }
    for (const auto& e : errors) std::fprintf(stderr, "descc: %s\n", e.c_str());
    if (!errors.empty()) return 1;
    std::string text = qw::descc::EmitTables(out);
    std::string tmp = std::string(argv[1]) + ".tmp";
    {
        std::ofstream f(tmp, std::ios::binary | std::ios::trunc);
        f << text;
        if (!f) {
            std::fprintf(stderr, "descc: cannot write %s\n", tmp.c_str());
            return 1;
        }
    }
    if (std::rename(tmp.c_str(), argv[1]) != 0) {
        std::fprintf(stderr, "descc: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
