// Keeps the test kit a valid library before any helper file exists.
