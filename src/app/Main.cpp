// Entry point of the player.
#include <cstdio>

int main(int argc, char** argv) {
    (void)argc;
    (void)argv;
    std::puts("usage: tovrel [--timeline <path>] [--no-timeline] [--fullscreen|--windowed] "
              "[--width <n>] [--height <n>] [--resolution <W>x<H>]");
    return 0;
}
