// The reference master of the process benchmark: COUNT reads of the live temperatures (station 1,
// registers 0x0028 to 0x002A) with libmodbus in one process, each printed as a line of degrees,
// as `taven9-cli watch --every 0` prints its readings.
//   bench_libmodbus_loop DEVICE RATE COUNT
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <modbus.h>

int main(int argc, char *argv[])
{
    if (argc != 4) {
        std::fputs("usage: bench_libmodbus_loop DEVICE RATE COUNT\n", stderr);
        return 2;
    }
    modbus_t *context = modbus_new_rtu(argv[1], std::atoi(argv[2]), 'N', 8, 1);
    if (!context || modbus_set_slave(context, 1) != 0 || modbus_connect(context) != 0) {
        std::fprintf(stderr, "libmodbus: %s\n", modbus_strerror(errno));
        return 3;
    }
    modbus_set_response_timeout(context, 0, 100000);
    const long count = std::atol(argv[3]);
    int status = 0;
    for (long i = 0; i < count; ++i) {
        uint16_t registers[3] = {};
        if (modbus_read_registers(context, 0x28, 3, registers) != 3) {
            std::fprintf(stderr, "libmodbus: %s\n", modbus_strerror(errno));
            status = 1;
            break;
        }
        std::printf("temps %.1f %.1f %.1f\n", double(int16_t(registers[0])) / 10,
                    double(int16_t(registers[1])) / 10, double(int16_t(registers[2])) / 10);
        std::fflush(stdout);
    }
    modbus_close(context);
    modbus_free(context);
    return status;
}
