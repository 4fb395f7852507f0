#pragma once

#include <string>
#include <vector>

namespace glance::inspect {

// Each sub-command takes the arguments after its name and returns the exit status.
int InspectSentinel(const std::vector<std::string>& args);
int InspectHost(const std::vector<std::string>& args);
int InspectImage(const std::vector<std::string>& args);

// Inside a catch block: reports the exception being handled on standard error, after what has been
// printed so far, and returns the exit status 2.
int ReportFatalError();

} // namespace glance::inspect
