/* The library the fixture program needs. */
int velmora_fixture_value(void) {
    return 7;
}
