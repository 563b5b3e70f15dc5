# The tests that run longest, with the seconds each took in the ASan+UBSan tree (its longest run
# of the three Linux trees where another is longer) on two busy cores. CTest starts the tests of a
# higher COST first: without it a cold tree, which has no timings of its own yet, ran them in the
# order they are registered, and the longest cases of the last programs ran alone at the end of
# each test stage. Rounded seconds: only the order counts. A test whose name is not here costs
# nothing and runs in its program's order after these. A parameterised case is named without the
# "  # GetParam() = ..." that GoogleTest adds. Read by cmake/QvkTestCosts.cmake (for each test
# program, by ctest) and by qvk_apply_test_costs (cmake/QvkOptions.cmake, for tests a folder adds
# with add_test).
set(QVK_TEST_COSTS
  ProviderSequence.KeptCasesAgreeWithAFreshProvider                                                   179
  AssociationAnswersGoldenTest.NamesRequestsOfEveryRootSendNoCardCommand                              58
  AssociationAnswersGoldenTest.EveryAssociationAnswerOfTheCardIsTheRecordedOne                        46
  AssociationAnswersGoldenTest.ReferencesReadNoCardForTheFarEndsFoundFromTheRoot                      44
  ProviderSequence.SeededSequencesAgreeWithAFreshProvider                                             35
  MethodRefusalsTest.NoMisshapenArgumentOfATablesRequestChangesTheCardOrIsTheNetsAnswer               31
  ClassConformanceTest.EveryKindOfMutatedPathAnswersAsItsRowSays                                      29
  RecordedCallsAtAServersStop.EveryMethodResultAndRecordedCallIsWhatItWasBeforeTheStop                28
  PoolNumbering.TheSameStepsGiveTheSameNumbersWhateverStartsComeBetween                               28
  WireLiteralsFindPlantedCommandsAndStatuses                                                          25
  Topologies/CardReadsOutsideLocksTest.EveryRoadOfEveryClassSendsNoCardCommandUnderALock/AllFeatures  20
  DefaultAssociationsSimCardTest.RolesAndResultClassesSelectTheRowsOfTheRootsEnd                      20
  ClassConformanceTest.EveryClassAnswersOnItsOwnKeysOnly                                              20
  WireLiteralsAttributeIds                                                                            18
  VolumeCreationSimTest.EveryFailingCommandEndsCleanly                                                18
  ConcurrentLoadTest.TwoThousandCreationsAndDeletionsReachTheServerOnceEach                           18
  Topologies/CardReadsOutsideLocksTest.EveryRoadOfEveryClassSendsNoCardCommandUnderALock/DefaultCard  16
  CreationAfterTheCardTest.SequencesThatFollowedTheCardOnlyAfterAStartAnswerAsAfterAStart             16
  DefaultAssociationsSimCardTest.EveryRelationWithBuiltEndsAnswersFromEachEnd                         15
  VolumeJobEndsTest.ACreationAnswersWithTheVolumeTheCardMadeWhateverTheCardDeletesAtItsRequests       14
  CardStateHostTest.ACallWhoseCardStateWriteFailsAnswersAnErrorAndChangesNothing                      14
  ServerStop.UnderLoadStopSignalsOnTheServersThreadEndTheProcessOnce                                  13
  ServerStop.UnderLoadABurstOfTwentyStopThreadsEndsTheProcessOnce                                     13
  MethodRefusalsTest.NoMisshapenArgumentOfAnyMethodChangesTheCardOrFailsInternally                    13
  EventScenarioTest.RepositoryAgreesWithFreshDiscoveryAfterEachScenario                               12
  CreationAfterTheCardTest.ReportsThatCouldNotReadTheCardAreTakenUpOnceItReads                        12
  CreationAfterTheCardTest.APoolTheCardEmptiedGoesOnceItsControllerHoldsNoArrayWhoeverTakesTheLast    12
  ServerStop.UnderLoadWithTheDeliveryBlockedForEverABurstEndsTheProcessOnce                           11
  ServerStop.UnderLoadOneStopThreadEndsTheProcess                                                     11
  ServerConformanceTest.EveryAssociationInstanceReturnedIsGettableByItsPath                           11
  IntegratedVolumeJobEndsTest.EastOfUtc                                                               11
  DiskSparingTest.TheSpinUpGoesBeforeTheRedundancySetIsRead                                           10
  CreationAfterTheCardTest.ACreationRightAfterTheCardDeletesAVolumeChecksThePoolAsTheCardHoldsIt      10
  StartsOverAStoredRepository.AStartThatCannotReadTheCardKeepsWhatIsStoredForTheNextOne               9
  EnclosureProvidersTest.ASlotHoldsTheDriveTheCardPutsInItRunningAndAfterAStart                       9
  CreationAfterTheCardTest.APoolRequestWithTheToolsClearAtEachOfItsCardRequestsEndsAsAStartFindsIt    9
  ConcurrentLoadTest.ReadersAndWritersAtOnceKeepEveryInvariant                                        9
  ClassConformanceTest.MalformedKeysNameNoInstanceAndSendNothingToTheCard                             8
  RecordedCallsAtAServersStop.AStopEndsTheProcessAndKeepsTheMethodResultsWhileAReadHoldWaitsOnTheCard 7
  KeptObjectsTest.SelfCheckJobsBeyondTheBoundTakeTheFinishedJobsRecordedLongestAgoWithTheirRecords    7
  AssociationProvidersSimCardTest.EveryAssociationIsReachedFromBothEnds                               7
  SimCardTopology.TheNextProcessFindsTheWrappedLogThisOneShows                                        6
  EventScenarioTest.ReportsOlderThanTheRepositoryLeaveItAsTheCardIs                                   6
  VolumeJobEndsTest.AfterAStartAJobNamesNoVolumeAToolMadeOnItsTargetWhileNoProviderRan                5
  VolumeJobEndsTest.ACreationInASpannedPoolAnswersWithItsOwnVolumeWhateverAToolMakesOnOneOfItsArrays  5
  VolumeJobEndsTest.ACreationAnswersWithItsOwnVolumeWhateverAToolMakesAtItsAddCommand                 5
  VolumeCreationConcurrencyTest.NoCreationIsRefusedWhileThePoolHasTheSpaceAndTheRoom                  5
  StorageConfigurationServiceTest.ARefusedRequestSpinsUpTheServicesOwnDrivesOnly                      5
  MethodRefusalsTest.EveryClassThatServesMethodsDeclaresThem                                          5
  JournalTest.AKillAtAnyInstantRestoresTheLastAcknowledgedCommitOrTheRunningOne                       5
  EventScenarioTest.LateEventsNeverUndoLaterCommands                                                  5
  DefaultAssociationsSimCardTest.InstanceRequestsNameTheClassAsTheRequestSpellsIt                     5
  CreationAfterTheCardTest.TheCardsDeletionOfAPoolsLastVolumeLeavesThePoolAsAStartFindsIt             5
  ClassConformanceTest.AKeyOfAnotherTypeIsComparedNeverCopied                                         5
  ArrayRenumberingEventTest.ToolDeletionOnAGapClosingCardGivesTheVolumesLeftTheirArraysNewNumbers     5
  ServerStop.ABurstDuringTheStartUpEndsTheProcessOnce                                                 4
  RequestLifetimeTest.ATerminatingCleanUpWaitsForDeliveriesThatGoOnSlowly                             4
  RequestLifetimeTest.AServerThatSignalsItsStopAgainEachSecondEndsTheProcessFromOneStopThread         4
  JournalTest.ATornOrDamagedRecordEndsTheJournal                                                      4
  FourPoolsEventTest.DriveEventsChangeOnlyThePoolHoldingTheDrive                                      4
  FaultSweepTest.EveryRunEndsWellAndTheFileHoldsACommittedState                                       4
  EventRegistrationTest.AFastInitialisationReportsItsEndAsTheClockGoesWithNoOneAsking                 4
  DiagnosticProvidersTest.RunDiagnosticTestsTheNamedDriveAndRefusesWhatNamesNone                      4
  DiagnosticProvidersTest.EachEndedRunHasACompletionRecordPairedByItsControllerAndJob                 4
  ClassConformanceTest.AModificationOrDeletionOfAPathNamingNoObjectChangesNothing                     4
)
