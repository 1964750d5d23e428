#include "BenchOptions.h"

#include <cmath>
#include <sstream>
#include <stdexcept>
#include <string>

namespace Quillfen::Bench {

namespace {

double Number(const std::string& name, const char* text, double least, double most)
{
    std::size_t used = 0;
    double value = 0;
    try {
        value = std::stod(text, &used);
    } catch (const std::exception&) {
        used = 0;
    }
    if (used == 0 || text[used] != '\0' || !std::isfinite(value) || value < least || value > most)
    {
        std::ostringstream message;
        message << name << " wants a number from " << least << " to " << most << ", not \"" << text << '"';
        throw std::invalid_argument(message.str());
    }
    return value;
}

}

BenchOptions BenchOptions::Parse(int argc, char** argv)
{
    BenchOptions options;
    double scale = 1;
    for (int i = 1; i < argc; ++i) {
        const std::string name = argv[i];
        if (name == "--help" || name == "-h") {
            options.Help = true;
            continue;
        }
        if (i + 1 >= argc)
            throw std::invalid_argument(name == "--scale" || name == "--objects" || name == "--code-mb"
                                                || name == "--text" || name == "--runs"
                                            ? name + " wants a value"
                                            : "unknown argument \"" + name + "\"");
        const char* value = argv[++i];
        if (name == "--scale")
            scale = Number(name, value, 0.0001, 10);
        else if (name == "--objects")
            options.Size.Objects = std::int64_t(Number(name, value, 1, 2'000'000));
        else if (name == "--code-mb")
            options.Size.CodeBytes = std::int64_t(Number(name, value, 0, 4'000) * 1e6);
        else if (name == "--text") {
            options.Text = QString::fromLocal8Bit(value);
            if (options.Text.isEmpty())
                throw std::invalid_argument("--text wants a text to search for");
        } else if (name == "--runs")
            options.Runs = int(Number(name, value, 1, 100));
        else
            throw std::invalid_argument("unknown argument \"" + name + "\"");
    }
    options.Size.Objects = std::max<std::int64_t>(1, std::llround(double(options.Size.Objects) * scale));
    options.Size.CodeBytes = std::llround(double(options.Size.CodeBytes) * scale);
    return options;
}

const char* BenchOptions::Usage()
{
    return "usage: bench-search [--scale F] [--objects N] [--code-mb M] [--text T] [--runs R]\n"
           "  --objects N   objects per database (default 25000)\n"
           "  --code-mb M   megabytes of code per database, as nvarchar (default 250)\n"
           "  --scale F     multiplies both, e.g. 0.1 for a quick run\n"
           "  --text T      the literal text searched for (default StockMovement)\n"
           "  --runs R      times each search R times and shows the median run (default 1)\n";
}

}
