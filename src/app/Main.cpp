// Entry point of the player: hands the arguments to Program.
#include <string>
#include <vector>

#include "app/Program.h"

int main(int argc, char** argv) {
    std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
    return Skelbrin::Program::Main(arguments);
}
