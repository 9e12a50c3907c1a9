#!/usr/bin/env python3
"""Writes the game's fight-and-menu flow: the state-machine graph the game scene runs.

Run from anywhere:  python3 tools/make_content_flow.py [content-folder]
It rewrites content/Graphs/GameFlow.json and nothing else; tools/make_content_catalogue.py
places the machine that runs it in the game scene as "GameFlow". Like the other content tools,
the output is a pure function of the tables below.

The flow, one pass of the loop:

  Boot        the SDK starts once the framework is up
  Menu        the flow's numbers come from the remote configuration (with defaults), the
              banner shows, and after a while the next fight begins
  Fight       no banner during a fight; the crowd cheers; the fight lasts its time
  FightWon    counters move on, analytics hear of it (the first fights only, by the limit)
  Interstitial  an interstitial between fights, under the remote switches and interval
  LevelCheck  enough wins make a level; otherwise back to the menu
  LevelUp     the level moves on
  PrizeOffer  the level prize is offered for a rewarded video, if one is ready
  PrizeVideo  the video; watched to the end, the prize is claimed
  Prize       the next level prize is handed out, and the crowd cheers again
"""
import os
import sys

from make_content_catalogue import write_json

GRAPH = "Graphs/GameFlow"

# The flow's numbers: (variable, remote key, type, default).
SETTINGS = [
    ("fightsPerLevel", "FIGHTS_PER_LEVEL", "Int", 2),
    ("menuSeconds", "MENU_SECONDS", "Float", 5.0),
    ("fightSeconds", "FIGHT_SECONDS", "Float", 20.0),
]

EVENTS = ["INTERSTITIAL_CLOSED", "NO_INTERSTITIAL", "LEVEL_UP", "NEXT_FIGHT", "VIDEO_READY", "NO_VIDEO",
          "VIDEO_WATCHED", "VIDEO_SKIPPED", "VIDEO_FAILED"]

# Analytics sends the fight_won event for the first fights of a run only.
TRACKED_WINS = 3


def var(name):
    return {"variable": name}


def typed(kind, value):
    return {"type": kind, "value": value}


def action(kind, **fields):
    return {"type": kind, "fields": fields}


def state(name, actions, transitions):
    return {"name": name, "actions": actions,
            "transitions": [{"event": event, "to": to} for event, to in transitions]}


def cheer():
    return action("Fsm.CallMethod", gameObject="Crowd", methodName="Cheering")


def graph():
    variables = [
        {"name": "fights", "type": "Int", "value": 0},
        {"name": "wins", "type": "Int", "value": 0},
        {"name": "level", "type": "Int", "value": 1},
        {"name": "prizeVideoReady", "type": "Bool", "value": False},
        {"name": "prizeName", "type": "String", "value": ""},
    ] + [{"name": name, "type": kind, "value": default} for name, _, kind, default in SETTINGS]
    states = [
        state("Boot", [action("VelkorInitialize")], [("FINISHED", "Menu")]),
        # Read at every visit, so remote values that arrive later count from the next fight.
        state("Menu", [action("VelkorGetFromRemote", keyName=key, defaultValue=typed(kind, default),
                              storeVariable=var(name)) for name, key, kind, default in SETTINGS] + [
            action("VelkorShowBanner"),
            action("VelkorSendEvent", eventName="menu_open", param1name="level", param1value=var("level")),
            action("Fsm.Wait", time=var("menuSeconds")),
        ], [("FINISHED", "Fight")]),
        state("Fight", [
            action("VelkorHideBanner"),
            action("VelkorSendEvent", eventName="fight_start", param1name="level", param1value=var("level"),
                   param2name="fight", param2value=var("fights")),
            cheer(),
            action("Fsm.Wait", time=var("fightSeconds")),
        ], [("FINISHED", "FightWon")]),
        state("FightWon", [
            action("Fsm.AddInt", variable=var("fights")),
            action("Fsm.AddInt", variable=var("wins")),
            action("VelkorSendEvent", eventName="fight_won", limitSendCount=TRACKED_WINS,
                   limitSendVariableToCheck=var("fights"), param1name="fight", param1value=var("fights")),
            action("VelkorSendCoreEvent", eventName="fight_end", param1name="result", param1value=typed("String", "won")),
        ], [("FINISHED", "Interstitial")]),
        state("Interstitial", [
            action("VelkorShowInterstitial", placement="fight_end", successEvent="INTERSTITIAL_CLOSED",
                   failedEvent="NO_INTERSTITIAL"),
        ], [("INTERSTITIAL_CLOSED", "LevelCheck"), ("NO_INTERSTITIAL", "LevelCheck")]),
        state("LevelCheck", [
            action("Fsm.CompareInt", value=var("wins"), compareTo=var("fightsPerLevel"), equalEvent="LEVEL_UP",
                   greaterEvent="LEVEL_UP", lessEvent="NEXT_FIGHT"),
        ], [("LEVEL_UP", "LevelUp"), ("NEXT_FIGHT", "Menu")]),
        state("LevelUp", [
            action("Fsm.AddInt", variable=var("level")),
            action("Fsm.SetVariable", variable=var("wins"), value=typed("Int", 0)),
            action("VelkorSendEvent", eventName="level_up", param1name="level", param1value=var("level")),
        ], [("FINISHED", "PrizeOffer")]),
        state("PrizeOffer", [
            action("VelkorAdsIsReady", placement="level_prize", isReady=var("prizeVideoReady"),
                   isReadyEvent="VIDEO_READY", isNotReadyEvent="NO_VIDEO", everyFrame=False),
        ], [("VIDEO_READY", "PrizeVideo"), ("NO_VIDEO", "Menu")]),
        state("PrizeVideo", [
            action("VelkorShowAd", placement="level_prize", remoteKeyName="LEVEL_PRIZE_VIDEO_ACTIVE",
                   successEvent="VIDEO_WATCHED", skippedEvent="VIDEO_SKIPPED", failedEvent="VIDEO_FAILED"),
        ], [("VIDEO_WATCHED", "Prize"), ("VIDEO_SKIPPED", "Menu"), ("VIDEO_FAILED", "Menu")]),
        state("Prize", [
            action("ClaimLevelPrize", prizeName=var("prizeName")),
            action("VelkorSendEvent", eventName="level_prize", param1name="prize", param1value=var("prizeName"),
                   param2name="level", param2value=var("level")),
            cheer(),
        ], [("FINISHED", "Menu")]),
    ]
    return {"type": "StateMachineGraph", "startState": "Boot", "events": EVENTS, "variables": variables,
            "states": states}


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "content")
    document = graph()
    write_json(root, GRAPH, document)
    print(f"wrote the flow graph with {len(document['states'])} states to "
          f"{os.path.normpath(os.path.join(root, GRAPH))}.json")


if __name__ == "__main__":
    main()
