// Owner of the test programs' shared precompiled header (see znv_test_pch); holds no code.
