#include "cli/arguments.hpp"

namespace moricca::cli {

std::optional<Arguments> parse_arguments(const std::vector<std::string>& args,
                                         const std::set<std::string_view>& value_options,
                                         const std::set<std::string_view>& flag_options,
                                         std::string& error) {
    Arguments parsed;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (value_options.contains(arg)) {
            if (i + 1 >= args.size()) {
                error = arg + " needs a value";
                return std::nullopt;
            }
            if (!parsed.values.emplace(arg, args[++i]).second) {
                error = arg + " given twice";
                return std::nullopt;
            }
        } else if (flag_options.contains(arg)) {
            parsed.flags.insert(arg);
        } else if (arg.size() > 1 && arg.starts_with("-")) {
            error = "unknown option " + arg;
            return std::nullopt;
        } else {
            parsed.positional.push_back(arg);
        }
    }
    return parsed;
}

}  // namespace moricca::cli
