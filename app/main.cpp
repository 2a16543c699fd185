#include <string>
#include <vector>

#include "app/program.hpp"

int main(int argc, char** argv) {
    const int status = quorvale::RunFromCommandLine(std::vector<std::string>(argv + 1, argv + argc));
    return quorvale::FinishStandardOutput(status);
}
