#pragma once

#include <string>

// The parameters of the four light slots every lit effect takes, for the probe effects of the
// tests that read back what the slots were given.
inline const std::string LIGHT_SLOT_PARAMETERS = R"(parameter float4 lightPos0
parameter float4 lightPos1
parameter float4 lightPos2
parameter float4 lightPos3
parameter float lightIntensity0
parameter float lightIntensity1
parameter float lightIntensity2
parameter float lightIntensity3
parameter float4 lightColor0
parameter float4 lightColor1
parameter float4 lightColor2
parameter float4 lightColor3
)";
