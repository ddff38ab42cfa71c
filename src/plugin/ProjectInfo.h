#pragma once

// Build-time facts about the product.
namespace ProjectInfo
{
    constexpr const char* projectName = "TALVO";
    constexpr const char* versionString = "1.1.1";

    // Oldest macOS release the plug-in runs on (major.minor.patch).
    constexpr const char* minMacOSVersion = "10.13.6";
}
