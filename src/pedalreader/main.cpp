/*
 * Starts the pedal reader, handing RunTreadwire a factory that makes the HIDAPI device source.
 */
#include "pedalreader/ui/treadwire_splash.h"
#include "platform/pedal/hid_devices.h"

int main(int argc, char** argv) {
    return velmora::RunTreadwire(argc, argv,
                                 [] { return std::make_unique<velmora::HidapiDeviceSource>(); });
}
