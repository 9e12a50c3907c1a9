#!/usr/bin/env python3
"""Writes the SDK's local configuration and the property-list files the tests read.

Run from anywhere:  python3 tools/make_content_configuration.py [repository-folder]
It rewrites content/Android/AndroidConfiguration.plist (XML, the shipped form) and the files
in tests/data/plist/, and nothing else. The output is a pure function of the tables below:
edit them and run the tool again rather than editing the files by hand.

Every key and ad-unit id here is an example of our own, not a working credential. Flags are
stored as strings: the SDK reads a boolean as the text True or False, which is not the flag
value "TRUE".

The test files are written by this standard library's plistlib, a property-list writer
independent of the one the device uses, so the tests can check that both forms of the same
tree read the same.
"""
import datetime
import os
import plistlib
import sys

# The shipped configuration, in the order the SDK documents its keys.
CONFIGURATION = {
    "appId": "com.ostrevan.arena",
    "AppsFlyer_appId": "com.ostrevan.arena",
    "AppsFlyer_devKey": "ExampleAttributionDevKey0042",
    "Facebook_appId": "100000000000042",
    "AppLovin_id": "ExampleMediationSdkKey-0000000000000000000000000000000000000000000042",
    "applovin_video_id": "example-rewarded-unit-0001",
    "applovin_interstitial_id": "example-interstitial-unit-0001",
    "applovin_banner_id": "example-banner-unit-0001",
    "Velkor_MidCore": "FALSE",
    "initialize_after_remote_config": "TRUE",
    "wait_for_deeplink": "TRUE",
    "deeplink_wait_time": "1",
    "manual_interstitial_caching": "FALSE",
}

# A tree with every value type, for the reader's tests.
SAMPLE = {
    "text": "Arena",
    "unicode": "Z\u00fcrich \u2013 \u65e5\u672c \U0001F94A",
    "empty": "",
    "escaped": "<a & b>",
    "integer": 42,
    "negative": -7,
    "large": 2**62 + 5,
    "zero": 0,
    "real": 2.5,
    "whole real": 1.0,
    "small real": 0.1,
    "true": True,
    "false": False,
    "flag as text": "TRUE",
    "date": datetime.datetime(2024, 3, 1, 12, 30, 15),
    "data": bytes(range(0, 256, 17)),
    "list": [1, "two", 3.5, [False, {"deep": "yes"}], {}],
    "nested": {"level1": {"level2": {"level3": [0, 1, 2]}}},
}


def write(path, value, fmt):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        plistlib.dump(value, f, fmt=fmt, sort_keys=False)
    print("wrote", path)


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
    root = os.path.abspath(root)
    write(os.path.join(root, "content", "Android", "AndroidConfiguration.plist"), CONFIGURATION, plistlib.FMT_XML)
    data = os.path.join(root, "tests", "data", "plist")
    write(os.path.join(data, "configuration_binary.plist"), CONFIGURATION, plistlib.FMT_BINARY)
    write(os.path.join(data, "sample_xml.plist"), SAMPLE, plistlib.FMT_XML)
    write(os.path.join(data, "sample_binary.plist"), SAMPLE, plistlib.FMT_BINARY)
    # A root that is not a dictionary: a valid list the SDK must refuse as its configuration.
    write(os.path.join(data, "array_root.plist"), ["appId", "com.ostrevan.arena"], plistlib.FMT_XML)


if __name__ == "__main__":
    main()
