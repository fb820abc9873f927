/* A program that needs its own library, libvelmora-fixture.so.1. */
int velmora_fixture_value(void);

int main(void) {
    return velmora_fixture_value() == 7 ? 0 : 1;
}
