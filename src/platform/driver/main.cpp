// quilvo-script [FILE]: runs a scenario on the headless screen.
#include "script.h"

#include <fstream>
#include <iostream>

int main(int argc, char **argv) {
  if (argc > 2) {
    std::cerr << "usage: quilvo-script [FILE]" << std::endl;
    return 2;
  }
  if (argc == 1)
    return script::Run(std::cin);
  std::ifstream in(argv[1]);
  if (!in) {
    std::cerr << "quilvo-script: cannot read " << argv[1] << std::endl;
    return 2;
  }
  return script::Run(in);
}
