#!/usr/bin/python3
"""The benchmark's W1, W2, W4 and backlog as SimPy 3 models, for bench/compare.

    /usr/bin/python3 bench/peers/model.py ?-model W1|W2|W4|backlog? ?-jobs N? ?-machines K?

The same queues as bench/model.tcl with its source feed: N jobs arrive with
exponential interarrival times of mean 10 s; every machine serves one job at
a time, first in, first out, with exponential service times of mean 8 s (W4:
12 s), all truncated to whole seconds. W1: one machine; W2: K machines in
series (default 10); W4: K machines (default 10), each job visiting 5 of
them in a random order. backlog: all N jobs arrive at time 0 before a line
of K machines (default 1), 1 s per job at each. Finished jobs leave the
model.

Prints key=value lines: model, feed (peer), jobs, end_time, mean_flow,
events (the processes' steps: one per arrival and one per service), build_s,
wall_s, jobs_per_s and rss_kb.
"""
import random
import resource
import sys
import time

import simpy


def main(argv):
    options = {"-model": "W1", "-jobs": "100000", "-machines": ""}
    if len(argv) % 2:
        usage()
    for option, value in zip(argv[::2], argv[1::2]):
        if option not in options:
            usage()
        options[option] = value
    model = options["-model"].upper()
    if model not in ("W1", "W2", "W4", "BACKLOG"):
        usage()
    jobs = int(options["-jobs"])
    if not options["-machines"]:
        options["-machines"] = "1" if model == "BACKLOG" else "10"
    machines = int(options["-machines"]) if model in ("W2", "W4", "BACKLOG") else 1

    build_start = time.perf_counter()
    rng = random.Random(26)
    env = simpy.Environment()
    stations = [simpy.Resource(env, capacity=1) for _ in range(machines)]
    mean_service = 12.0 if model == "W4" else 8.0
    stats = {"done": 0, "flow": 0.0, "events": 0}

    def service():
        if model == "BACKLOG":
            return 1
        return int(rng.expovariate(1.0 / mean_service))

    def job(route):
        enter = env.now
        for i in route:
            with stations[i].request() as request:
                yield request
                yield env.timeout(service())
                stats["events"] += 1
        stats["done"] += 1
        stats["flow"] += env.now - enter

    def arrivals():
        every = list(range(machines))
        for _ in range(jobs):
            route = rng.sample(every, min(5, machines)) if model == "W4" else every
            env.process(job(route))
            stats["events"] += 1
            yield env.timeout(int(rng.expovariate(0.1)))

    if model == "BACKLOG":
        every = list(range(machines))
        for _ in range(jobs):
            env.process(job(every))
            stats["events"] += 1
    else:
        env.process(arrivals())
    build_s = time.perf_counter() - build_start
    run_start = time.perf_counter()
    env.run()
    wall_s = time.perf_counter() - run_start

    done = stats["done"]
    print("model=%s" % model)
    print("feed=peer")
    print("jobs=%d" % done)
    print("end_time=%d" % env.now)
    print("mean_flow=%.3f" % (stats["flow"] / done if done else 0.0))
    print("events=%d" % stats["events"])
    print("build_s=%.3f" % build_s)
    print("wall_s=%.3f" % wall_s)
    print("jobs_per_s=%.1f" % (done / wall_s if wall_s > 0 else 0.0))
    print("rss_kb=%d" % resource.getrusage(resource.RUSAGE_SELF).ru_maxrss)


def usage():
    sys.stderr.write("usage: model.py ?-model W1|W2|W4|backlog? ?-jobs N? ?-machines K?\n")
    sys.exit(1)


if __name__ == "__main__":
    main(sys.argv[1:])
