#include <string>
#include <vector>

#include "app/program.hpp"

int main(int argc, char** argv) {
    return quorvale::RunFromCommandLine(std::vector<std::string>(argv + 1, argv + argc));
}
