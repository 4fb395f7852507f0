#pragma once

#include <string>
#include <vector>

namespace glance::inspect {

// Each sub-command takes the arguments after its name and returns the exit status.
int InspectSentinel(const std::vector<std::string>& args);
int InspectHost(const std::vector<std::string>& args);
int InspectImage(const std::vector<std::string>& args);

} // namespace glance::inspect
