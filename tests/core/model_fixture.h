// Model objects made in the core without the command layer: stations, jobs,
// technologies and branches that a test makes are deleted after it, and the
// clock starts at 0.
#ifndef TAV_TESTS_MODEL_FIXTURE_H
#define TAV_TESTS_MODEL_FIXTURE_H

#include <gtest/gtest.h>

#include <vector>

#include "branch.h"
#include "date.h"
#include "job.h"
#include "station.h"
#include "tech.h"

class ModelTest : public ::testing::Test {
  protected:
    void SetUp() override {
        tav::Watch = 0;
        tav::Start = 0;
    }
    void TearDown() override {
        DeleteJobs();
        DeleteStations();
        DeleteTechs();
        tav::Watch = 0;
        tav::Start = 0;
    }
    void DeleteJobs() {
        for (tav::CJob* j : jobs) delete j;
        jobs.clear();
    }
    void DeleteStations() {
        for (tav::CStation* s : stations) delete s;
        stations.clear();
    }
    // In the order made.
    void DeleteTechs() {
        for (tav::CTech* t : techs) delete t;
        techs.clear();
    }

    tav::CMachine* Machine() {
        auto* m = new tav::CMachine;
        stations.push_back(m);
        return m;
    }
    tav::CQueue* Queue() {
        auto* q = new tav::CQueue;
        stations.push_back(q);
        return q;
    }
    tav::CJob* Job() {
        auto* j = new tav::CJob;
        jobs.push_back(j);
        return j;
    }
    // A technology with one step per target; its passes in spec "*".
    tav::CTech* Tech(std::vector<tav::CObject*> targets) {
        tav::CTech* t = new (tav::TechAdmin) tav::CTech;
        techs.push_back(t);
        for (tav::CObject* o : targets) t->AppendStep(o);
        return t;
    }
    // A branch with one direction per target.
    tav::CBranch* Branch(std::vector<tav::CObject*> targets) {
        tav::CBranch* b = new (tav::BranchAdmin) tav::CBranch;
        techs.push_back(b);
        for (tav::CObject* o : targets) b->AppendStep(o);
        return b;
    }
    // The pass of step i of t in spec "*".
    static tav::CPass* P(tav::CTech* t, int step) { return t->GetPass(1, step); }

    std::vector<tav::CJob*> jobs;
    std::vector<tav::CStation*> stations;
    std::vector<tav::CTech*> techs;
};

#endif
