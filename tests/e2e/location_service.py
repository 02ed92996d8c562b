#!/usr/bin/python3
"""A location service for tests: owns org.freedesktop.GeoClue2 on the bus that
DBUS_SYSTEM_BUS_ADDRESS names (a bus of the test's own, standing in for the system bus) and
reports every call as one JSON line on standard output.

    location_service.py [--at LATITUDE,LONGITUDE]

Standard output, one JSON object a line:
    {"ready": true}                              the name is owned
    {"call": "GetClient" | "CreateClient", "client": PATH}
    {"call": "Start" | "Stop", "client": PATH, "desktop_id": ...}
    {"set": NAME, "value": ..., "client": PATH}  a client property was set
    {"emitted": "LocationUpdated", "client": PATH, "latitude": ..., "longitude": ...}
    {"error": "..."}

Standard input, one JSON object a line:
    {"move": [LATITUDE, LONGITUDE]}              a new position for every started client
It ends when its standard input ends.
"""

import argparse
import json
import sys
import time

import gi

gi.require_version("Gio", "2.0")
from gi.repository import Gio, GLib  # noqa: E402

from stand_in import StandIn  # noqa: E402

NAME = "org.freedesktop.GeoClue2"
MANAGER_PATH = "/org/freedesktop/GeoClue2/Manager"
INTERFACES_XML = """
<node>
  <interface name="org.freedesktop.GeoClue2.Manager">
    <method name="GetClient"><arg direction="out" type="o" name="client"/></method>
    <method name="CreateClient"><arg direction="out" type="o" name="client"/></method>
    <method name="DeleteClient"><arg direction="in" type="o" name="client"/></method>
  </interface>
  <interface name="org.freedesktop.GeoClue2.Client">
    <property name="Location" type="o" access="read"/>
    <property name="DistanceThreshold" type="u" access="readwrite"/>
    <property name="TimeThreshold" type="u" access="readwrite"/>
    <property name="DesktopId" type="s" access="readwrite"/>
    <property name="RequestedAccuracyLevel" type="u" access="readwrite"/>
    <property name="Active" type="b" access="read"/>
    <method name="Start"/>
    <method name="Stop"/>
    <signal name="LocationUpdated">
      <arg type="o" name="old"/>
      <arg type="o" name="new"/>
    </signal>
  </interface>
  <interface name="org.freedesktop.GeoClue2.Location">
    <property name="Latitude" type="d" access="read"/>
    <property name="Longitude" type="d" access="read"/>
    <property name="Accuracy" type="d" access="read"/>
    <property name="Altitude" type="d" access="read"/>
    <property name="Speed" type="d" access="read"/>
    <property name="Heading" type="d" access="read"/>
    <property name="Description" type="s" access="read"/>
    <property name="Timestamp" type="(tt)" access="read"/>
  </interface>
</node>
"""
CLIENT_TYPES = {"Location": "o", "DistanceThreshold": "u", "TimeThreshold": "u",
                "DesktopId": "s", "RequestedAccuracyLevel": "u", "Active": "b"}


class Service(StandIn):
    def __init__(self, position):
        super().__init__()
        self.position = position
        self.clients = {}      # path -> properties
        self.locations = {}    # path -> (latitude, longitude, timestamp)
        self.next_id = 1
        info = Gio.DBusNodeInfo.new_for_xml(INTERFACES_XML)
        self.manager_info, self.client_info, self.location_info = info.interfaces

    def new_path(self, kind):
        path = f"/org/freedesktop/GeoClue2/{kind}/{self.next_id}"
        self.next_id += 1
        return path

    # The manager.
    def on_manager_call(self, connection, sender, path, interface, method, parameters,
                        invocation):
        if method in ("GetClient", "CreateClient"):
            client = self.new_path("Client")
            self.clients[client] = {"Location": "/", "DistanceThreshold": 0, "TimeThreshold": 0,
                                    "DesktopId": "", "RequestedAccuracyLevel": 0,
                                    "Active": False}
            connection.register_object(client, self.client_info, self.on_client_call,
                                       self.on_client_get, self.on_client_set)
            self.report(call=method, client=client)
            invocation.return_value(GLib.Variant("(o)", (client,)))
        else:
            invocation.return_value(None)

    # A client.
    def on_client_call(self, connection, sender, path, interface, method, parameters,
                       invocation):
        properties = self.clients[path]
        self.report(call=method, client=path, desktop_id=properties["DesktopId"])
        invocation.return_value(None)
        if method == "Start":
            properties["Active"] = True
            GLib.idle_add(self.locate, path)
        elif method == "Stop":
            properties["Active"] = False

    def on_client_get(self, connection, sender, path, interface, name):
        return GLib.Variant(CLIENT_TYPES[name], self.clients[path][name])

    def on_client_set(self, connection, sender, path, interface, name, value):
        self.clients[path][name] = value.unpack()
        self.report(set=name, value=value.unpack(), client=path)
        return True

    def locate(self, client):
        properties = self.clients[client]
        if not properties["Active"]:
            return False
        location = self.new_path("Location")
        latitude, longitude = self.position
        self.locations[location] = (latitude, longitude, int(time.time()))
        self.connection.register_object(location, self.location_info, None,
                                        self.on_location_get, None)
        old = properties["Location"]
        properties["Location"] = location
        self.connection.emit_signal(None, client, "org.freedesktop.GeoClue2.Client",
                                    "LocationUpdated", GLib.Variant("(oo)", (old, location)))
        self.report(emitted="LocationUpdated", client=client, latitude=latitude,
                    longitude=longitude)
        return False

    def on_location_get(self, connection, sender, path, interface, name):
        latitude, longitude, seconds = self.locations[path]
        values = {"Latitude": ("d", latitude), "Longitude": ("d", longitude),
                  "Accuracy": ("d", 25.0), "Altitude": ("d", -1.7976931348623157e308),
                  "Speed": ("d", -1.0), "Heading": ("d", -1.0),
                  "Description": ("s", "test position"), "Timestamp": ("(tt)", (seconds, 0))}
        kind, value = values[name]
        return GLib.Variant(kind, value)

    # Commands.
    def command(self, line):
        try:
            command = json.loads(line)
            self.position = tuple(float(v) for v in command["move"])
            for client in self.clients:
                self.locate(client)
        except (ValueError, KeyError, TypeError) as error:
            self.report(error=f"bad command {line.strip()!r}: {error}")

    def run(self):
        self.connection = Gio.bus_get_sync(Gio.BusType.SYSTEM, None)
        self.connection.register_object(MANAGER_PATH, self.manager_info, self.on_manager_call,
                                        None, None)
        return self.serve(NAME)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--at", default="52.52,13.405", help="the position, LATITUDE,LONGITUDE")
    args = parser.parse_args()
    position = tuple(float(v) for v in args.at.split(","))
    sys.exit(Service(position).run())


if __name__ == "__main__":
    main()
