// Calls recorded by the stand-ins, in order ("OrbsysMessageManager::PostInit", ...).
#pragma once
#include <string>
#include <vector>

namespace standin {

void recordCall(const std::string& call);
std::vector<std::string> standinCalls();
void clearStandinCalls();

} // namespace standin
